#pragma once

// The plain C interface between the program and the line-amount module. The module is built apart
// from the program and links nothing of it: the program hands it one line as an opaque pointer with
// the three field operations the module may use.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DvLineAccess {
    void* line;
    // The field's number, found without regard to case; -1 when the line has no such field, after
    // the access has recorded "Field '<name>' not found".
    int (*findField)(void* line, const char* name);
    // The field's value as a floating-point number; an empty value reads as 0.
    double (*readFloat)(void* line, int field);
    // Writes a currency value, given as the amount times 10000.
    void (*writeCurrency)(void* line, int field, int64_t tenThousandths);
    // Records a failure of the calculation; the program reports it for the action that caused it.
    void (*fail)(void* line, const char* message);
} DvLineAccess;

// The module's one entry point: calculates the line's amount. The window handle is handed on as the
// program's application window and not used.
typedef void (*DvCallModule)(const DvLineAccess* line, void* appWindow);

#define DV_CALL_MODULE_NAME "CallModule"

#ifdef __cplusplus
}
#endif
