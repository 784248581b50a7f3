// The preview window: the open job page by page, drawn as fixed-pitch text
// on paper, with zoom, page navigation, print, setup, save and load.
//
// The page is drawn once into a vector picture when the page changes (or a
// report is loaded); zooming only stretches that picture again.
#pragma once

#include <QDialog>
#include <QPicture>

#include "core/dialogs.h"

class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QFrame;

namespace nota {

class TTextPrinter;
class TTextPreviewForm;

// VISOR: shows the page picture stretched to the zoom; clicks zoom in (left)
// and out (right).
class TPageView : public QWidget {
    Q_OBJECT
public:
    explicit TPageView(TTextPreviewForm& form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TTextPreviewForm& form_;
};

class TTextPreviewForm : public QDialog {
    Q_OBJECT
public:
    TTextPreviewForm(TTextPrinter& printer, IDialogService& dialogs, QWidget* parent = nullptr);

    int CurrentPage() const { return page_; }
    int PageTotal() const { return total_; }
    double Zoom() const { return zoom_; }
    QSize PictureSize() const { return pictureSize_; }
    const QPicture& Picture() const { return picture_; }
    // The current page picture at 100 %, for tests and screenshots.
    QImage RenderPicture() const;

    // The toolbar's actions (the keyboard table and the buttons call these).
    void Primeira();
    void Anterior();
    void Proxima();
    void Ultima();
    void Direto();
    void Cem();
    void Largura();
    void Full();
    void Imprimir();
    void Setup();
    void Salvar();
    void Abrir();
    void ClickZoom(Qt::MouseButton button, QPoint at);

    QFrame* PanelH;
    QToolButton *CEM, *LARGURA, *FULL, *PRIMEIRA, *ANTERIOR, *DIRETO, *PROXIMA, *ULTIMA, *SETUP, *IMPRIMIR, *SALVAR,
        *ABRIR, *CANCELAR;
    QLabel* LZoom;
    QSpinBox* ZoomVisor;
    QScrollArea* Scroller;
    TPageView* VISOR;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MostrarPagina();
    void LayOut();
    void SizePicture();
    void RepaintVisor();
    void GoTo(int page);
    bool Usable(QToolButton* button) const;
    void Guarded(const std::function<void()>& action);
    bool HandleKey(QKeyEvent* event);

    TTextPrinter& printer_;
    IDialogService& dialogs_;
    QString captionBase_;
    int page_ = 1;
    int total_ = 1;
    double zoom_ = 100;
    int initialZoom_ = 100;
    QPicture picture_;
    QSize pictureSize_;
    bool started_ = false;
};

}  // namespace nota
