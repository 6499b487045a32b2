#pragma once

namespace letters {

// Makes the letter editor the one the account, options and library windows open
// through qmk::EditorGateway. The program calls it once at start.
void installEditor();

} // namespace letters
