// The texts the program writes on the console before the game: the prompt and the mission text,
// in code page 437 ("\x99" is the O with umlaut, "\x84" the a with umlaut). They are kept as the
// game has them, spelling and blanks included ("Standart", "alleierte", "zu Landen", the blank
// at the end of the prompt): they are the game's words, not slips to mend. The tests read them
// from here.
#pragma once

namespace brakmor {

inline constexpr char kPromptLine[] = "Bitte Beschleuniger eingeben 0-11 ( 0 = Standart) ";

inline constexpr const char* kMissionText[] = {
    "          Brakmor Ver 1.1",
    "",
    "  Du befindest dich im Jahr 1944.",
    "  Deine Aufgabe ist es die alleierte Flotte daran zu hindern,",
    "  in der Normandie zu Landen",
    "  Die Flotte besteht aus folgenden Schiffen : ",
    "",
    "      \x99l Tanker     100 Punkte",
    "      U-Boot        300 Punkte",
    "      Panzerj\x84ger   500 Punkte",
    "      Schnellboot   700 Punkte",
    "",
    "                         Deine Tasten sind : ",
    "                             a   =  Links ",
    "                             d   =  Rechts",
    "                             w   =  Stop",
    "                           Enter =  Feuer",
    "                            Esc  =  Ende",
    "",
    "                                   > Taste < ",
};

}  // namespace brakmor
