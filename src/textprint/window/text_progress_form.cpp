/*
 * Shows the progress of a print, save or load: a bar advanced by Step, an animation taken from a
 * strip of 35x34 frames and advanced every 500 ms, and a Cancel button. The cancel flag and the
 * current frame live in file-scope variables read through static members, so the running operation
 * can poll CancelRequested without a reference to the dialog. Construction clears the flag,
 * showing disables the other visible top-level windows, and destruction re-enables those that
 * still exist.
 */
#include "textprint/window/text_progress_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include "textprint/window/pictures.h"
#include "textprint/window/qt_page_canvas.h"
#include "core/dialogs.h"
#include "ui/qt_text.h"

namespace nota {

namespace {
// Shared by every instance of the dialog.
bool g_cancelRequested = false;
int g_frame = 0;
}  // namespace

bool TTextProgressForm::CancelRequested() { return g_cancelRequested; }
void TTextProgressForm::ClearCancelRequest() { g_cancelRequested = false; }
int TTextProgressForm::Frame() { return g_frame; }

TTextProgressForm::TTextProgressForm(IDialogService& dialogs, const TProgressRequest& request, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dialogs_(dialogs) {
    setObjectName("TextProgressForm");
    setFixedSize(280, 97);
    setFont(DialogFont());
    setWindowTitle(ToQString(request.caption));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(request.windowColor));
    pal.setColor(QPalette::WindowText, ToQColor(request.fontColor));
    setPalette(pal);
    setAutoFillBackground(true);

    NOMEREL = new QLabel(ToQString(request.title), this);
    NOMEREL->setObjectName("NOMEREL");
    NOMEREL->setGeometry(17, 11, 250, 15);
    Progresso = new QProgressBar(this);
    Progresso->setObjectName("Progresso");
    Progresso->setGeometry(15, 28, 250, 21);
    // A negative maximum becomes 0.
    Progresso->setRange(0, std::max(request.maximum, 0));
    Progresso->setValue(0);
    Progresso->setTextVisible(false);
    Progresso->setStyleSheet(
        "QProgressBar { background: magenta; border: 1px solid #404040; }"
        "QProgressBar::chunk { background: blue; }");
    SpeedButton1 = new QPushButton(PreviewGlyph(TPreviewGlyph::Close), QString::fromUtf8("&Cancelar"), this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setGeometry(99, 63, 80, 25);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { CancelClick(); });

    const QString caption = windowTitle();
    // The animation is chosen by the exact window title; any other title gets the printing
    // animation.
    strip_ = AnimationStrip(caption == "Gravando" ? TAnimation::Writing
                            : caption == "Lendo"  ? TAnimation::Reading
                                                  : TAnimation::Printing);
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { desenha(); });
    // Cleared so a Cancel from an earlier run does not end this one.
    g_cancelRequested = false;
}

TTextProgressForm::~TTextProgressForm() {
    // A QPointer becomes null when its window is destroyed, so destroyed windows are skipped.
    for (auto& w : disabled_)
        if (w) w->setEnabled(true);
}

void TTextProgressForm::Step() {
    // The bar stops at its maximum; further steps change nothing.
    if (Progresso->value() < Progresso->maximum()) Progresso->setValue(Progresso->value() + 1);
}

void TTextProgressForm::showEvent(QShowEvent* event) {
    // The other windows wait while the operation runs; the dialog itself
    // stays usable for its Cancel.
    if (disabled_.empty()) {
        // Only windows that are visible and still enabled are collected, so the destructor
        // re-enables only windows this dialog disabled.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w != this && w->isVisible() && w->isEnabled()) {
                w->setEnabled(false);
                disabled_.emplace_back(w);
            }
        }
    }
    // desenha moves the frame on at once, so the first frame shown is 1.
    g_frame = 0;
    desenha();
    Timer1->start();
    QDialog::showEvent(event);
}

// Advances the animation one frame: 1, 2, 3, 4, 5, 0, 1, ...
void TTextProgressForm::desenha() {
    g_frame = g_frame + 1 > 5 ? 0 : g_frame + 1;
    // Only the animation's rectangle is repainted.
    update(QRect(15, 54, 35, 34));
}

void TTextProgressForm::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    // The window colour is painted first, so nothing of the previous frame is left under the new
    // one.
    p.fillRect(QRect(15, 54, 35, 34), palette().color(QPalette::Window));
    // The frame is the strip's slice starting at 35 * frame: frame 3 is columns 105..139.
    p.drawPixmap(QPoint(15, 54), strip_, QRect(35 * g_frame, 0, 35, 34));
}

void TTextProgressForm::CancelClick() {
    // Yes / No with No the default: a stray Enter does not end the run.
    if (dialogs_.ShowMessage({AttentionCaption(), Ansi("Deseja realmente Cancelar ?"), TMsgDlgType::mtConfirmation,
                              mbYesNo, mrNo}) == mrYes)
        g_cancelRequested = true;
}

// No title-bar close and no Esc: the operation ends the dialog itself.
void TTextProgressForm::closeEvent(QCloseEvent* event) { event->ignore(); }

void TTextProgressForm::keyPressEvent(QKeyEvent* event) {
    // Esc is swallowed; every other key gets the default handling.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

}  // namespace nota
