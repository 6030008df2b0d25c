#pragma once

#include <QString>

// Text from outside (chats, mails, board posts, file names, page titles,
// notifications, meeting titles, the AI's answers) as the program shows it.
// Every view that shows outside text passes it through here; TavikLabel
// does so for everything it shows.
namespace OutsideText {

// Without the bidi controls that reorder text: embeddings and overrides
// (U+202A–U+202E) and isolates (U+2066–U+2069). With them a file name
// "invoice\u202Efdp.sh" reads "invoicehs.pdf", and a line can turn what is
// shown after it around. Ordinary right-to-left text keeps its natural
// order without them. The same text (shared, not copied) when it has none.
QString shown(const QString& text);

// A tool tip that shows `text` as it is. Qt reads a tool tip that looks like
// markup as rich text (and loads the images it names), so the text goes
// escaped into a rich-text paragraph of its own, which always reads as
// rich text and shows the escapes as the characters they stand for.
QString toolTip(const QString& text);

} // namespace OutsideText
