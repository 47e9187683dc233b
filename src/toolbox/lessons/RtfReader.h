#pragma once
// A small reader of rich text (RTF) lessons: text, paragraphs, bold, italic, underline, font size
// and colour, and the fonts of the font table through their installed stand-ins. Everything else
// (pictures, objects, fields, headers) is skipped. Malformed input never fails: what can be read
// is kept.

#include <QByteArray>

class QTextDocument;

namespace toolbox::lessons {

// Replaces the document's content with the lesson. Returns false when the bytes are not RTF
// (no "{\rtf" at the start); the document is left alone then.
bool readRtf(const QByteArray& rtf, QTextDocument& document);

}  // namespace toolbox::lessons
