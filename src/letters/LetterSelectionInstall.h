#pragma once

namespace letters {

// Makes the "New Letter" dialog the program's letter selection
// (qmk::LetterSelection), so the account window can ask for a master letter.
void installLetterSelection();

} // namespace letters
