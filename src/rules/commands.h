// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class Desktop;

// The PAD bar's shell and message commands, and the product facts they use.
namespace Commands {
extern const QString WebAddress;     // with its scheme, for "Visit Website"
extern const QString WebAddressBare; // host and path, for "About"
extern const QString &AuthorName;    // the product's author, AppInfo::Author
extern const QString AuthorAddress;
extern const QString FilterCode; // three digits

QString mailLink();
QString aboutText();

void openLocalPadsFolder(Desktop &desktop);
// What Help opens: "Quillet Help.hlp" beside the program when it is there, else the shipped
// guide "Quillet Help.html" beside the program or in the installed documentation. When
// none is there, the help file's path (empty when the program folder is unknown), which
// Help then reports missing.
QString helpTarget(Desktop &desktop);
void help(Desktop &desktop);
void about(Desktop &desktop);
void visitWebsite(Desktop &desktop);
void emailAuthor(Desktop &desktop);
} // namespace Commands
