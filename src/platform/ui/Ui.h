#pragma once

// The dialog and launcher seam. Every window asks ui::dialogs() for message boxes
// (information, warning, error, confirmation with OK, OK/Cancel, Yes/No or
// Yes/No/Cancel), text input, file and folder pickers, the print dialog, starting
// another program (an argument vector, never a shell), opening a local document
// and opening a link (http, https and mailto only). QtDialogs shows the real
// dialogs; ScriptedDialogs records every call and answers from a script, for tests.
// ui::Application shows any exception that reaches the event loop through the seam,
// ui::BusyCursor shows the hourglass for the length of a long operation, and ui::ProgressPacer
// paces a long job's progress display and event handling on a clock.
// ui::namedButton and ui::recordGrid make a push button and a read-only record grid with the
// object names the tests find them by.

#include "platform/ui/Application.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedButton.h"
#include "platform/ui/ProgressPacer.h"
#include "platform/ui/RecordGrid.h"
#include "platform/ui/QtDialogs.h"
#include "platform/ui/ScriptedDialogs.h"
