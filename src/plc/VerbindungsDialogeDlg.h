#pragma once
// The connection dialogs: the manage dialog and the new-connection wizard, the settings dialog
// of every interface kind, routing, the node picker, the stack viewer and the password prompt.
// Their checks and conversions live in VerbindungsDialogLogik.h; these classes only read their
// controls into those functions and show what they answer.
#include "VerbindungsArtenDlg.h"
#include "VerbindungsDialogTeileGui.h"
#include "VerbindungsEinstellDlg.h"
#include "VerbindungsHilfsDlg.h"
#include "VerbindungsVerwaltenDlg.h"
