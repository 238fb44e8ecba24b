#pragma once
#include "app/DialogTemplate.h"

// Dialog template 103: the main window.
const SDialogTemplate& MainDialogTemplate();
