#pragma once

#include <QString>

class Desktop;

// The PAD bar's shell and message commands, and the product facts they use.
namespace Commands {
extern const QString WebAddress;     // with its scheme, for "Visit Website"
extern const QString WebAddressBare; // host and path, for "About"
extern const QString AuthorName;
extern const QString AuthorAddress;
extern const QString FilterCode; // three digits

QString mailLink();
QString aboutText();

void openLocalPadsFolder(Desktop &desktop);
void help(Desktop &desktop);
void about(Desktop &desktop);
void visitWebsite(Desktop &desktop);
void emailAuthor(Desktop &desktop);
} // namespace Commands
