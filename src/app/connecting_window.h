// The start-up's database login with a window that says what is going on.
// The login can wait for a server that does not answer for as long as the
// connection's time-out (two minutes); meanwhile a small window shows
// "Conectando ao servidor HOST..." with the time counting, instead of
// nothing, and a second start of the program brings that window to the
// front. The login runs on a worker thread while this thread keeps the
// window alive; nothing else touches the data module meanwhile.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <chrono>

#include "core/text.h"

class QLabel;

namespace nota {

class TDM;
class TSingleInstance;

class TConnectingWindow : public QWidget {
public:
    explicit TConnectingWindow(const AnsiString& server, QWidget* parent = nullptr);

    QLabel* Message;  // "Conectando ao servidor HOST..."
    QLabel* Elapsed;  // "Tempo: 0:07"

    // "m:ss" of a whole number of seconds.
    static QString ElapsedText(qint64 seconds);

private:
    void Tick();

    QElapsedTimer clock_;
    QTimer ticker_;
};

// The data module's creation handler as the program runs it: the settings,
// the login (with the window above once it takes longer than `showAfter`),
// then the tables. Raises what the handler raises, with the window gone.
// `guard` (may be null) raises the window for a second start meanwhile.
void CreateDataModuleShowingLogin(TDM& dm, TSingleInstance* guard,
                                  std::chrono::milliseconds showAfter = std::chrono::milliseconds(300));

}  // namespace nota
