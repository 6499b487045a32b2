#pragma once

// Exporting accounts or notes of an account group to a text file.
//
// TFrmExport is the wizard the main window opens (TFrmExport::execute). The work itself needs no
// window: ExportRun writes a group's accounts or notes through ExportLine (delimited or fixed-width
// columns) and marks what it wrote as exported; ExportSettings keeps the choices in QMKExport.CFG;
// ExportFieldList names the columns; ExportFieldText and ExportNoteLines turn fields and note text
// into the text of the file.

#include "exchange/ExportFieldList.h"
#include "exchange/ExportLine.h"
#include "exchange/ExportRun.h"
#include "exchange/ExportSettings.h"
#include "exchange/TFrmExport.h"
