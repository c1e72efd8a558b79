// The engine command kept between runs in "settings": one line, read back as
// its first word.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Main.h"
#include "exchange/Files.h"

namespace {

const char* const SettingsFile = "settings";
constexpr int LongestWord = 255;

// The first word of the file, or nothing when the file cannot be read, holds
// no word, or the word is longer than the command box ever kept.
bool ReadFirstWord(String& word)
{
    std::FILE* file = OpenWithoutWaiting(SettingsFile, "rb");
    if (!file)
        return false;
    char buffer[LongestWord + 2] = {};
    const int read = std::fscanf(file, "%256s", buffer);
    std::fclose(file);
    if (read != 1 || std::strlen(buffer) > LongestWord)
        return false;
    word = buffer;
    return true;
}

} // namespace

void TForm1::FormCreate(TObject*)
{
    String word;
    if (ReadFirstWord(word))
        Program1Edit->SetText(word);
}

// Failing to save must not keep the window open; the reason goes to standard
// error so the user knows the command was not kept.
void TForm1::FormClose(TObject*, TCloseAction&)
{
    if (!WriteWholeFile(SettingsFile, Program1Edit->Text() + "\r\n"))
        std::fprintf(
            stderr, "tavlon: cannot save the engine command to \"%s\": %s\n", SettingsFile, std::strerror(errno));
}
