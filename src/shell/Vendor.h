#pragma once

// The addresses live in core, where the server tool reaches them too.
#include "core/Vendor.h"
