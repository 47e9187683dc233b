#pragma once
// A kz3 song whose first chord holds a long fret text, which the import fills into every rest
// after it: a small file whose song is far larger.

#include <string>

// One fretted track of two bars: the first slot's string 1 holds a fret text `length` bytes long and
// every later slot is a rest, which the import fills with the notes before it. The song's texts
// share that one text.
inline std::string kz3OneLongFret(size_t length) {
    std::string out =
        "Song\r\nAuthor\r\nFalse\r\n280\r\nExtra\r\n\r\n1\r\n\r\n\r\n2\r\nT0\r\n\r\nTrue\r\n24\r\n";
    for (int k = 0; k < 6; ++k)
        out += "13\r\n";
    out.append(length, '7');
    for (int cell = 0; cell < 31 * 6; ++cell)
        out += "\r\n";
    return out;
}
