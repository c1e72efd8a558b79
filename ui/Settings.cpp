// The engine command kept between runs in "settings".

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Main.h"
#include "exchange/Files.h"
#include "exchange/Settings.h"

// A file without a command leaves the box's default.
void TForm1::FormCreate(TObject*)
{
    if (const auto command = ReadSettings())
        Program1Edit->SetText(*command);
}

// Failing to save must not keep the window open; the reason goes to standard
// error so the user knows the command was not kept.
void TForm1::FormClose(TObject*, TCloseAction&)
{
    if (!WriteWholeFile(SettingsFile, SettingsText(Program1Edit->Text())))
        std::fprintf(
            stderr, "tavlon: cannot save the engine command to \"%s\": %s\n", SettingsFile, std::strerror(errno));
}
