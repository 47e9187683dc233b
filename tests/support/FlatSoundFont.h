#pragma once
// A SoundFont of the test's own making, for tests that measure how long a note sounds: one looped
// noise sample that holds its level from the note-on to the note-off and then stops (the shortest
// release the synth allows), on the programs a song and the synth's own start select. Noise, so
// six strings together never cancel within a millisecond; a General MIDI SoundFont's guitar
// decays and beats in its own way, which is its business, not the timing's.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <initializer_list>

namespace flatsoundfont {

inline void put16(QByteArray& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

inline void put32(QByteArray& b, uint32_t v) {
    put16(b, int(v & 0xFFFF));
    put16(b, int(v >> 16));
}

inline void putName(QByteArray& b, const char* name) {
    QByteArray n(20, '\0');
    for (int i = 0; name[i] && i < 19; ++i)
        n[i] = name[i];
    b.append(n);
}

// One preset header: its name, program, bank and first bag.
inline void putPreset(QByteArray& phdr, const char* name, int program, int bank, int bag) {
    putName(phdr, name);
    put16(phdr, program);
    put16(phdr, bank);
    put16(phdr, bag);
    put32(phdr, 0);
    put32(phdr, 0);
    put32(phdr, 0);
}

inline QByteArray chunk(const char* id, const QByteArray& body) {
    QByteArray c(id, 4);
    put32(c, uint32_t(body.size()));
    c.append(body);
    if (body.size() % 2)
        c.append('\0');
    return c;
}

inline QByteArray list(const char* type, const QByteArray& body) {
    return chunk("LIST", QByteArray(type, 4) + body);
}

// Writes the SoundFont to `path`; false when it cannot.
inline bool write(const QString& path) {
    constexpr int kFrames = 22050;  // half a second, looped
    constexpr int kLoopMargin = 8;
    constexpr int kAfter = 46;  // the zeros a sample is followed by
    QByteArray smpl;
    uint32_t noise = 0x2545F491u;
    for (int i = 0; i < kFrames; ++i) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        put16(smpl, int(int16_t(int(noise % 24001u) - 12000)));
    }
    smpl.append(QByteArray(2 * kAfter, '\0'));

    QByteArray ifil, isng, inam;
    put16(ifil, 2);
    put16(ifil, 1);
    isng = QByteArray("EMU8000", 8);
    inam = QByteArray("Flat", 5);
    inam.append('\0');
    const QByteArray info = list("INFO", chunk("ifil", ifil) + chunk("isng", isng) + chunk("INAM", inam));
    const QByteArray sdta = list("sdta", chunk("smpl", smpl));

    // Presets: the piano and the nylon guitar of bank 0, the standard kit of bank 128.
    const std::initializer_list<std::pair<int, int>> presets = {{0, 0}, {0, 24}, {128, 0}};
    QByteArray phdr, pbag, pmod(10, '\0'), pgen;
    int index = 0;
    for (const auto& [bank, program] : presets) {
        putPreset(phdr, "Flat", program, bank, index);
        put16(pbag, index);
        put16(pbag, 0);
        put16(pgen, 41);  // instrument
        put16(pgen, 0);
        ++index;
    }
    putPreset(phdr, "EOP", 0, 0, index);
    put16(pbag, index);
    put16(pbag, 0);
    put32(pgen, 0);

    QByteArray inst, ibag, imod(10, '\0'), igen;
    putName(inst, "Flat");
    put16(inst, 0);
    putName(inst, "EOI");
    put16(inst, 1);
    const std::initializer_list<std::pair<int, int>> gens = {
        {54, 1},       // sampleModes: loops while the key is held
        {38, -12000},  // releaseVolEnv: as short as the synth allows
        {53, 0},       // sampleID, last
    };
    for (const auto& [oper, amount] : gens) {
        put16(igen, oper);
        put16(igen, amount & 0xFFFF);
    }
    put16(ibag, 0);
    put16(ibag, 0);
    put16(ibag, int(gens.size()));
    put16(ibag, 0);
    put32(igen, 0);

    QByteArray shdr;
    putName(shdr, "Noise");
    put32(shdr, 0);
    put32(shdr, kFrames);
    put32(shdr, kLoopMargin);
    put32(shdr, kFrames - kLoopMargin);
    put32(shdr, 44100);
    shdr.append(char(60));  // original pitch
    shdr.append('\0');
    put16(shdr, 0);
    put16(shdr, 1);  // mono
    putName(shdr, "EOS");
    shdr.append(QByteArray(26, '\0'));

    const QByteArray pdta = list("pdta", chunk("phdr", phdr) + chunk("pbag", pbag) + chunk("pmod", pmod) +
                                             chunk("pgen", pgen) + chunk("inst", inst) + chunk("ibag", ibag) +
                                             chunk("imod", imod) + chunk("igen", igen) + chunk("shdr", shdr));
    QByteArray riff("RIFF", 4);
    const QByteArray body = QByteArray("sfbk", 4) + info + sdta + pdta;
    put32(riff, uint32_t(body.size()));
    riff.append(body);

    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(riff) == riff.size() && f.flush();
}

}  // namespace flatsoundfont
