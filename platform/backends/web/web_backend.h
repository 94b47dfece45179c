// The web back end: the dialog shown by the page as its own elements, message
// boxes as the page's dialogs. A web host chooses it before the filter runs.
#pragma once

void SelectWebBackend();

// Whether Shift is down, as the page saw it when the run started (or its
// timing switch says), until the page says otherwise.
void SetWebShiftState(bool down);
