#pragma once

class RecordView;

// The amount of a document line (TMoney) through the line-amount module "dvCalc" in the program's
// folder: the amount is cleared, then the module writes it. Without the module the amount stays
// empty and nothing is reported; a module put in place while the program runs is used from then on.
// A failure the module reports (a missing field, an amount outside the currency range) is thrown.
void CalcLineAmount(RecordView& line, void* appWindow = nullptr);

// Whether the module can be used now: it is loaded, or loads from the program's folder.
bool LineAmountModuleAvailable();

// Whether the module is loaded and has its entry point (after the first calculation).
bool LineAmountModuleLoaded();
