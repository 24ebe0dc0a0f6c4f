#pragma once
// The settings overlay, in sections: the language, the receipt printer, the
// card terminal, the offline catalogue and this device, then the error.
// Every printer change is saved at once; the installed printers are read
// when the overlay opens.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "ui/kit/modal.h"
#include "engine/card_step.h"

class ActionRunner;
class Engine;
class LanguageButtons;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TerminalSettingsSection;

class SettingsOverlay : public Modal {
    Q_OBJECT
public:
    // `host` answers the host commands (list_printers, and the terminal's).
    explicit SettingsOverlay(Engine& engine, QWidget* parent = nullptr);

    // What the overlay shows and whether it is at work.
    QString testText() const;
    bool printersLoaded() const { return m_printersLoaded; }
    // The printer setting as shown (saved, or being saved).
    const PrinterSetting& printer() const { return m_printer; }
    bool saving() const;
    QString catalogText() const;
    QString deviceText() const;
    bool confirmingForget() const;
    QString errorText() const;
    bool busy() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> loadPrinters(QPointer<SettingsOverlay> self);
    static QCoro::Task<void> savePrinter(QPointer<SettingsOverlay> self);
    static QCoro::Task<void> testPrint(QPointer<SettingsOverlay> self);
    static QCoro::Task<void> downloadCatalog(QPointer<SettingsOverlay> self);
    static QCoro::Task<void> lockTill(QPointer<SettingsOverlay> self);
    static QCoro::Task<void> signOut(QPointer<SettingsOverlay> self);
    static QCoro::Task<void> forgetDevice(QPointer<SettingsOverlay> self);

    void choosePrinterKind(const std::string& kind);
    void setPrinter(PrinterSetting setting);
    void askForget();
    void retranslate();
    void refresh();
    void fillPrinterFields();

    Engine& m_engine;
    PrinterSetting m_printer;
    std::vector<std::string> m_installed;
    bool m_printersLoaded = false;
    bool m_filling = false;
    bool m_typingPort = false;
    QString m_progress;  // "done / total" while the catalogue downloads

    ActionRunner* m_saver;
    ActionRunner* m_tester;
    ActionRunner* m_runner;

    LanguageButtons* m_languages;
    QLabel* m_languageTitle;

    QLabel* m_printerTitle;
    QPushButton* m_kindNone;
    QPushButton* m_kindSystem;
    QPushButton* m_kindNetwork;
    QWidget* m_systemBox;
    QLabel* m_nameLabel;
    QComboBox* m_printerList;
    QWidget* m_networkBox;
    QLabel* m_hostLabel;
    QLineEdit* m_host;
    QLabel* m_portLabel;
    QLineEdit* m_port;
    QWidget* m_commonBox;
    QLabel* m_paperLabel;
    QPushButton* m_paperWide;
    QPushButton* m_paperNarrow;
    QCheckBox* m_drawer;
    QPushButton* m_test;
    QLabel* m_testResult;

    TerminalSettingsSection* m_terminal;

    QLabel* m_catalogTitle;
    QLabel* m_catalogState;
    QPushButton* m_catalogRefresh;

    QLabel* m_deviceTitle;
    QLabel* m_device;
    QPushButton* m_lock;
    QPushButton* m_logout;
    QPushButton* m_forget;
    QWidget* m_forgetConfirm;
    QLabel* m_forgetText;
    QPushButton* m_forgetNo;
    QPushButton* m_forgetYes;

    QLabel* m_error;
    QString m_refusal;  // a refusal found before anything ran
};
