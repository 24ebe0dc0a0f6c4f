#pragma once
// The settings overlay, in sections: the language, the receipt printer, the
// card terminal, the offline catalogue and this device, then the error.
// Each section is a widget of its own; the overlay holds them in a scrolling
// column and shows the error of the actions they run.

#include <QString>

#include "engine/engine_state.h"
#include "ui/kit/modal.h"

class ActionRunner;
class CatalogSettingsSection;
class DeviceSettingsSection;
class Engine;
class PrinterSettingsSection;
class QEvent;
class QLabel;
class QWidget;

class SettingsOverlay : public Modal {
    Q_OBJECT
public:
    explicit SettingsOverlay(Engine& engine, QWidget* parent = nullptr);

    // What the overlay shows and whether it is at work.
    QString testText() const;
    bool printersLoaded() const;
    // The printer setting as shown (saved, or being saved).
    const PrinterSetting& printer() const;
    bool saving() const;
    QString catalogText() const;
    QString deviceText() const;
    bool confirmingForget() const;
    QString errorText() const;
    bool busy() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void refresh();

    // The catalogue's and the device's actions: one at a time.
    ActionRunner* m_runner;

    PrinterSettingsSection* m_printer;
    CatalogSettingsSection* m_catalog;
    DeviceSettingsSection* m_device;

    QLabel* m_error;
    QString m_refusal;  // a refusal found before anything ran
};
