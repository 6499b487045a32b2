#pragma once

// Rich text of letters, notes, headers, footers, forms and agency texts.
//
//  - Memo / loadMemo: a memo field's text (RTF, or plain text) into a QTextDocument
//    and back; Memo::insert joins header, master letter and footer keeping formats.
//  - RtfReader / RtfWriter: RTF <-> QTextDocument (fonts, styles, colours, paragraph
//    formats, tabs, tables, page breaks, hyperlinks, pictures with their original
//    bytes); RtfError when a text cannot be read at all.
//  - PageSetup: paper, margins and orientation, kept on the document.
//  - DocumentProperties: named texts a document carries besides its text, kept in its RTF.
//  - Picture: a picture's original bytes, kept in the document's resources.
//  - KeywordReplacer: merges "[~caption~]" keywords in the document model, in one
//    pass, values as plain text in the keyword's format; lists the captions used.
//  - Paginator: lays a document out on its paper and paints, prints or writes pages
//    to PDF, so that preview, print and PDF break pages at the same places.

#include "platform/richtext/DocumentProperties.h"
#include "platform/richtext/KeywordReplacer.h"
#include "platform/richtext/Memo.h"
#include "platform/richtext/PageSetup.h"
#include "platform/richtext/Paginator.h"
#include "platform/richtext/Picture.h"
#include "platform/richtext/RtfError.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
