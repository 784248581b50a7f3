// Qt's own texts (the buttons of message boxes and standard dialogs, the
// line edit's context menu) in Brazilian Portuguese, whatever the system's
// language: the program speaks only Portuguese, and a box that asks in
// Portuguese must not answer "Yes"/"No". The translations come from the
// system's Qt translation files (Debian qt6-translations-l10n).
#pragma once

class QCoreApplication;

namespace nota {

// Loads qtbase_pt_BR into `app` (the translator lives as long as `app`).
// False when the file is missing; Qt's English texts then stay.
bool InstallQtTranslations(QCoreApplication& app);

}  // namespace nota
