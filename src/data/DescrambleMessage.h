#pragma once
#include <string>

// The one road by which the data loaders show a missing or damaged data file.
// Such files are reported in a message box, not through the error reporter
// (which stays silent during start-up and title processing). Until the platform
// offers message boxes this writes the caption and text to stderr.
void DataFile_ShowMessage(const std::string& text, const std::string& caption);

// The engine's message in the interface language. Every data-file message goes
// through here so that the catalogue joins in one place; for now the message is
// returned as written.
std::string DataFile_Translate(const char* message);

// Tests look at the last message shown.
const std::string& DataFile_LastMessage();
