/*
 * The single process-wide session, made on first use as a function-local static.
 */
#include "Session.h"

Session& CurrentSession() {
    static Session s;
    return s;
}
