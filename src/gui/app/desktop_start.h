// Starting from a desktop menu or a file manager. Such a start has the home
// folder as its working directory, where system.ini would land among the
// user's files and velmora.ico is never found; the launcher entry therefore
// passes --desktop, and the program then works in a folder of its own. Started
// from a shell, nothing of this applies: the working directory holds both.
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

class QWidget;

namespace tonara {

const char *const desktop_option = "--desktop";

// Removes a leading --desktop from the command line, before the toolkit sees
// it (it would take it for a file name). Returns whether it was there.
bool take_desktop_option(int &argc, char **argv);

// The command line as the toolkit left it (its own options taken out), each
// argument a file name as the system's bytes: a name that is not valid in
// the locale's encoding would not survive the toolkit's decoding. Windows
// gives the command line as UTF-16, which the toolkit keeps whole.
QStringList command_line(int argc, char **argv);

// The user's own folder for the program: tonara under the XDG data directory
// ($XDG_DATA_HOME, else ~/.local/share).
QString user_folder();

// Creates user_folder() when missing and makes it the working directory.
// false, leaving the working directory as it was, when either fails.
bool enter_user_folder();

// The icon installed with the program: from the icon theme, else the PNGs
// installed beside the executable's prefix (share/icons/hicolor). Null when
// neither is there, as for a build that was never installed.
QIcon installed_icon();

// Gives the window the installed icon when its own (velmora.ico in the
// working directory) draws nothing because the file is missing or unreadable.
void use_installed_icon_if_none(QWidget &window);

} // namespace tonara
