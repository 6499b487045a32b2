#pragma once

// Zip archives of the data folder's files: backups, their restore and the update archive.
//
//   archive::ZipWriter::write(zipPath, {{path, name}, ...}, {6, password}, progress)
//       builds the archive in a temporary file beside zipPath and puts it in place only when
//       complete; an abort or a failure leaves whatever was at zipPath untouched.
//   archive::ZipReader reader(zipPath, password); reader.entries(); reader.extract(entry, out, ...)
//   archive::StagedExtraction stage(targetFolder);
//       stage.stage(zipPath, password, Layout::TopLevelOnly, progress);  // target untouched; staged
//           on this workstation within the free space (ArchiveError TooLarge otherwise)
//       stage.commit();  // every staged file moved in, or none (data-folder tables use
//           stage.stagedFiles() with dbf::FileSetCommit, which survives a crash half way)
//   archive::EntryName tells a safe entry name from one that would leave its folder.
// Progress callbacks return false to abort. Failures raise archive::ArchiveError, whose kind
// tells an abort, a wrong password, a damaged archive and an unsafe entry apart.

#include "platform/archive/ArchiveError.h"
#include "platform/archive/EntryName.h"
#include "platform/archive/StagedExtraction.h"
#include "platform/archive/ZipProgress.h"
#include "platform/archive/ZipReader.h"
#include "platform/archive/ZipWriter.h"
