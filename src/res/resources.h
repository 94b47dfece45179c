// The filter's resources: the Configure dialog, the grab cursor of its preview
// and the version record, as constant data.
#pragma once

#include "res/resource_ids.h"
#include "resource_tables.h"

// The number of controls of dialog 104, from its template.
extern const WORD kConfigureDialogItemCount;

extern const DialogTemplate configureDialogTemplate;
extern const CursorTemplate grabCursor;
extern const VersionTemplate versionRecord;

// Registers the resources for the module that this code is linked into (the
// filter library, or a test program) and returns that module's handle, which is
// what DialogBoxParamA and LoadCursorA must be given; null when the module
// cannot be told. The library entry calls it when the library is loaded and
// UnregisterBrelvoResources before it is unloaded.
HINSTANCE RegisterBrelvoResources();
void UnregisterBrelvoResources();
