// Article pictures fetched by the shared cache from picture servers on
// loopback: a picture that comes is kept at its size and fetched once; a slow
// one, a too large one (length announced or not) and a broken one are given
// up and not asked for again; an address outside the allowed ones, or a
// redirection to one, is never asked.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include "picture_server.h"
#include "run_task.h"
#include "ui/kit/picture_cache.h"

namespace {

using test::PictureServer;

// Counts what the cache hands to the network; anything not for 127.0.0.1 is
// sent to a closed loopback port instead, so a fault could never leave the
// machine.
class CountingNetwork : public QNetworkAccessManager {
public:
    QList<QUrl> asked;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override {
        asked << request.url();
        if (request.url().host() == QLatin1String("127.0.0.1")) return QNetworkAccessManager::createRequest(op, request, data);
        QNetworkRequest closed(request);
        closed.setUrl(QUrl(QStringLiteral("http://127.0.0.1:1/")));
        return QNetworkAccessManager::createRequest(op, closed, data);
    }
};

class PictureCacheTest : public ::testing::Test {
protected:
    PictureCacheTest() {
        cache.setNetwork(&network);
        cache.setLimits({.timeoutMs = 400, .maxBytes = 64 * 1024});
    }
    // Fetches `url` and waits until it has come or been given up.
    bool fetched(const QString& url) {
        cache.fetch(url, 1.0);
        return test::waitUntil([&] { return !cache.picture(url).isNull() || cache.failed(url); }, 5000);
    }

    PictureServer server;
    CountingNetwork network;
    PictureCache cache{40};
};

TEST_F(PictureCacheTest, APictureThatComesIsKeptAtItsSizeAndFetchedOnce) {
    server.serve("/cafe.png", 200, PictureServer::png(96));
    QSignalSpy loaded(&cache, &PictureCache::loaded);
    const QString url = server.url(QStringLiteral("/cafe.png"));
    ASSERT_TRUE(fetched(url));
    const QPixmap picture = cache.picture(url);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(40, 40));
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.at(0).at(0).toString(), url);
    cache.fetch(url, 1.0);
    QTest::qWait(50);
    EXPECT_EQ(server.requests("/cafe.png"), 1);
    EXPECT_EQ(loaded.count(), 1);
}

TEST_F(PictureCacheTest, PicturesThatFailAreGivenUpAndNotAskedAgain) {
    // Above 64 KiB once encoded: random noise does not compress.
    QImage noise(200, 200, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random.generate() | 0xFF000000u);
    QByteArray large;
    QBuffer buffer(&large);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    ASSERT_GT(large.size(), 64 * 1024);
    ASSERT_TRUE(QPixmap().loadFromData(large)) << "a picture the cache would show but for its size";

    const struct {
        const char* path;
        PictureServer::Route route;
    } cases[] = {
        {"/slow.png", {.status = 200, .body = PictureServer::png(), .delayMs = 2500, .announceLength = true, .location = {}}},
        {"/large.png", {.status = 200, .body = large, .delayMs = 0, .announceLength = true, .location = {}}},
        {"/large-unannounced.png", {.status = 200, .body = large, .delayMs = 0, .announceLength = false, .location = {}}},
        {"/missing.png", {.status = 404, .body = "not here", .delayMs = 0, .announceLength = true, .location = {}}},
        {"/broken.png", {.status = 200, .body = "these are not the bytes of a picture", .delayMs = 0, .announceLength = true, .location = {}}},
    };
    for (const auto& c : cases) server.serve(c.path, c.route);
    QSignalSpy loaded(&cache, &PictureCache::loaded);
    for (const auto& c : cases) {
        const QString url = server.url(QString::fromLatin1(c.path));
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(fetched(url)) << c.path;
        EXPECT_TRUE(cache.failed(url)) << c.path;
        EXPECT_TRUE(cache.picture(url).isNull()) << c.path;
        if (c.route.delayMs) {
            EXPECT_LT(clock.elapsed(), c.route.delayMs) << "given up before the answer";
        }
    }
    for (const auto& c : cases) cache.fetch(server.url(QString::fromLatin1(c.path)), 1.0);
    QTest::qWait(50);
    // Asked for once each by the cache (the network may have sent a request
    // again on its own after the server closed a connection).
    for (const auto& c : cases) {
        EXPECT_EQ(network.asked.count(QUrl(server.url(QString::fromLatin1(c.path)))), 1) << c.path;
        EXPECT_GE(server.requests(c.path), 1) << c.path;
    }
    EXPECT_EQ(loaded.count(), 0);
}

TEST_F(PictureCacheTest, AddressesOutsideTheAllowedOnesAreNeverAsked) {
    for (const char* url : {"http://198.51.100.7/azucar.png", "ftp://127.0.0.1/azucar.png", "file:///etc/hostname",
                            "azucar.png", "http:///azucar.png"}) {
        cache.fetch(QString::fromLatin1(url), 1.0);
        EXPECT_TRUE(cache.failed(QString::fromLatin1(url))) << url;
    }
    QTest::qWait(50);
    EXPECT_TRUE(network.asked.isEmpty()) << network.asked.value(0).toString().toStdString();
}

TEST_F(PictureCacheTest, ARedirectionIsFollowedOnlyToAnAllowedAddress) {
    // ::1 is this machine too, but not a name the rule allows for plain http.
    PictureServer elsewhere{QHostAddress(QHostAddress::LocalHostIPv6)};
    if (!elsewhere.listening()) GTEST_SKIP() << "no IPv6 loopback here";
    elsewhere.serve("/target.png", 200, PictureServer::png());
    server.serve("/target.png", 200, PictureServer::png());
    server.serve("/away.png", {.status = 302, .body = {}, .delayMs = 0, .announceLength = true, .location = elsewhere.url(QStringLiteral("/target.png")).toLatin1()});
    server.serve("/here.png", {.status = 302, .body = {}, .delayMs = 0, .announceLength = true, .location = server.url(QStringLiteral("/target.png")).toLatin1()});

    const QString away = server.url(QStringLiteral("/away.png"));
    ASSERT_TRUE(fetched(away));
    EXPECT_TRUE(cache.failed(away));
    EXPECT_EQ(elsewhere.requests("/target.png"), 0);

    const QString here = server.url(QStringLiteral("/here.png"));
    ASSERT_TRUE(fetched(here));
    EXPECT_FALSE(cache.picture(here).isNull());
    EXPECT_EQ(server.requests("/target.png"), 1);
}

}  // namespace
