#pragma once
// The update flags shared by the whole window: the selling page says when a
// sale is open, the update banner starts and ends installs. Installing closes
// the program, so an install starts only when no sale is open and none is
// already running.

#include <QObject>
#include <optional>
#include <string>

namespace update {

class UpdateFlags : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool saleOpen() const { return m_saleOpen; }
    bool updating() const { return m_updating; }
    // "canceled" or "failed" after such an attempt in this run; nothing else.
    const std::optional<std::string>& lastOutcome() const { return m_lastOutcome; }

    // The cart has lines or the pay dialog is open.
    void setSaleOpen(bool open);
    // Gives whether the install may go ahead; when it may, the last outcome
    // is cleared and updating is set.
    bool startInstall();
    // Stores the outcome (nothing for success) and clears updating.
    void endInstall(std::optional<std::string> outcome);

signals:
    void changed();

private:
    bool m_saleOpen = false;
    bool m_updating = false;
    std::optional<std::string> m_lastOutcome;
};

}  // namespace update
