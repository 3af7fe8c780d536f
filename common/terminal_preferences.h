// The graphical terminal's preferences file: the terminal writes it, the client
// library reads it. It lies above the terminal's folder (the answer of
// HC_TERMINAL_FOLDER, which ends in a backslash): the file's name is appended to
// that folder as it stands. Portable.
#pragma once

constexpr char PREFERENCES_FILE[] = "..\\POWRACC.INI";
constexpr char PREFERENCES_SECTION[] = "Preferences";
constexpr char LANGUAGE_KEY[] = "Language";
