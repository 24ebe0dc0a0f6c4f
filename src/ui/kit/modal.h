#pragma once
// The till's overlay window: a modal dialog with a heading and a round ×
// button, closed by that button or by Escape. Screens put their content in
// body(). While it is shown the window it opened over is dimmed, so that the
// page behind does not look live, and the dialog is drawn as a raised card: a
// clear edge, and a soft shadow around it painted on the dimmed page (a
// window's own drop shadow needs a compositor that a till may not run).

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QVBoxLayout;

class Modal : public QDialog {
    Q_OBJECT
public:
    explicit Modal(QWidget* parent = nullptr);
    ~Modal() override;

    void setTitle(const QString& title);
    QString title() const;
    QVBoxLayout* body() const { return m_body; }
    QLabel* titleLabel() const { return m_title; }
    QPushButton* closeButton() const { return m_close; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dimPage();

    QPointer<QWidget> m_scrim;  // over the parent's window, made when first shown
    QLabel* m_title;
    QPushButton* m_close;
    QVBoxLayout* m_body;
};

// Shared looks of the overlays and screens built on them.
namespace modal_style {
// A red box for an error, an amber one for a warning, a green one for a
// success text, and a plain hint.
QString error();
QString warning();
QString success();
QString hint();
// A large secondary button and a red one for what cannot be undone.
QString button();
QString dangerButton();
QString linkButton();
}  // namespace modal_style
