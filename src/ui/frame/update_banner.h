#pragma once
// The update banner at the top of the till's main area: a newer version from
// the download location (the installer route), or the store's offer (the
// store route), with its install button. Nothing installs while a sale is
// open or money is moving, since installing closes the program; a mandatory
// store update starts by itself once the till is idle.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <optional>
#include <string>

#include "update/banner_view.h"
#include "update/update_check.h"

class Engine;
class QLabel;
class QProgressBar;
class QPushButton;

namespace update {
class UpdateFlags;
class UpdatePort;
}  // namespace update

class UpdateBanner : public QWidget {
    Q_OBJECT
public:
    UpdateBanner(Engine& engine, update::UpdateFlags& flags, update::UpdatePort& port,
                 QWidget* parent = nullptr,
                 std::chrono::milliseconds interval = update::kCheckInterval);

    update::UpdateCheck& check() { return *m_check; }
    // What is shown (for the tests and the pictures).
    update::BannerView view() const { return update::bannerView(input()); }
    QString text() const;
    QPushButton* button() const { return m_button; }
    QProgressBar* bar() const { return m_bar; }

protected:
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> installVersion(QPointer<UpdateBanner> self, std::string version);
    static QCoro::Task<void> installFromStore(QPointer<UpdateBanner> self);
    update::BannerInput input() const;
    bool busy() const;
    void pressed();
    void refresh();

    Engine& m_engine;
    update::UpdateFlags& m_flags;
    update::UpdatePort& m_port;
    update::UpdateCheck* m_check;
    std::optional<update::Progress> m_progress;
    std::optional<std::string> m_shownOutcome;
    QLabel* m_text;
    QProgressBar* m_bar;
    QPushButton* m_button;
};
