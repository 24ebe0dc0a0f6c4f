#pragma once
// What the back-office screen tests share: the demo server, an engine on a
// till registered there as `email` with its register session open (so the
// till is online), the theme and the Spanish interface, and the text of a
// rail button's count badge.

#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QToolButton>
#include <memory>
#include <string>

#include "demo_till.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "find_widget.h"
#include "run_task.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"

namespace test {

class DemoBackoffice {
public:
    explicit DemoBackoffice(const QString& seed = QStringLiteral("es"), int catalogSize = 50)
        : server(seed, catalogSize), store(std::make_shared<FakeStore>()) {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::apply(*app);
        ui::applyLanguage(QStringLiteral("es"));
    }
    ~DemoBackoffice() { ui::applyLanguage(QStringLiteral("es")); }

    Engine& start(const std::string& email = "duena@demo.quelvo.test",
                  const std::string& password = "Demo-duena-2026",
                  const std::string& seller = "sel_es_madrid", const std::string& registerId = "reg_es_1") {
        const DemoTill till = registerDemoTill(server, email, password, seller, registerId);
        for (const auto& [key, value] : till.records) store->data[key] = value;
        engine = std::make_unique<Engine>([s = store] { return openFake(s); }, &network);
        engine->start();
        EXPECT_TRUE(waitUntil([this] { return engine->state().ready; }));
        runTask(engine->outbox().openSession(50));  // an answer: the till is online
        EXPECT_TRUE(engine->state().online);
        return *engine;
    }

    DemoServer server;
    QNetworkAccessManager network;
    std::shared_ptr<FakeStore> store;
    std::unique_ptr<Engine> engine;
};

// Runs `look(lang, size)` in every interface language (Arabic last), at the
// window's size and at the smallest screen, with the language applied, for
// the pictures a person looks at.
template <typename Look>
void inEveryScreen(Look look) {
    for (const char* lang : {"es", "fr", "en", "ar"}) {
        ui::applyLanguage(QString::fromLatin1(lang));
        for (const QSize size : {QSize(theme::kWindowWidth, theme::kWindowHeight),
                                 QSize(theme::kSmallestWidth, theme::kSmallestHeight)}) {
            SCOPED_TRACE(std::string(lang) + " " + std::to_string(size.width()));
            look(QString::fromLatin1(lang), size);
        }
    }
}

// The count on the rail button of `view`, empty when none is shown.
inline QString railBadge(const QWidget& frame, const char* view) {
    auto* label = child<QToolButton>(frame, QStringLiteral("rail_") + QString::fromLatin1(view))
                      ->findChild<QLabel*>("railBadge");
    return label && !label->isHidden() ? label->text() : QString();
}

}  // namespace test
