#pragma once
// A back-office link for tests of the views' logic: each call goes straight to
// the API client (no engine), and the calls are counted.

#include <QCoro/QCoroTask>

#include "backoffice/link.h"

namespace test {

class DirectLink : public backoffice::Link {
public:
    explicit DirectLink(api::Client& client) : m_client(client) {}
    api::Client& api() override { return m_client; }
    QCoro::Task<Json> call(QCoro::Task<Json> call) override {
        ++calls;
        co_return co_await std::move(call);
    }
    QCoro::Task<QByteArray> fetch(QCoro::Task<QByteArray> call) override {
        ++calls;
        co_return co_await std::move(call);
    }
    int calls = 0;

private:
    api::Client& m_client;
};

}  // namespace test
