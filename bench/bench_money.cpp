// The pay dialog recomputes the payment plan at every key press, so it must stay
// far below a frame even on a long ticket: the budget is 20 µs for 200 lines.
#include <benchmark/benchmark.h>

#include <string>

#include "selling/cart.h"

namespace {

selling::Cart longCart(int lines) {
    static const double kRates[] = {21, 10, 4, 0};
    selling::Cart cart;
    for (int i = 0; i < lines; ++i) {
        const std::string id = std::to_string(100000 + i);
        const Json item{{"inventory_item_id", id},   {"title", "Artículo " + id}, {"sku", "SKU" + id},
                        {"ean", "84" + id + "00000"}, {"price", 0.35 + i * 1.17},  {"tax_rate", kRates[i % 4]},
                        {"stock", 12},                {"tracked", false},         {"weighed", false}};
        cart = selling::addToCart(cart, item).lines;
        if (i % 3 == 0) cart = selling::setLineQuantity(cart, "i:" + id, 1 + i % 7);
        if (i % 5 == 0) cart = selling::setLineDiscount(cart, "i:" + id, 7.5);
    }
    return cart;
}

void BM_PaymentPlan(benchmark::State& state, selling::PayEntry entry) {
    const selling::Cart cart = longCart(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        selling::PaymentPlan plan = selling::paymentPlan(cart, entry, true);
        benchmark::DoNotOptimize(plan);
    }
    state.counters["lines"] = static_cast<double>(cart.size());
}

void BM_SaleTotals(benchmark::State& state) {
    const selling::Cart cart = longCart(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        selling::Totals totals = selling::saleTotals(cart);
        benchmark::DoNotOptimize(totals);
    }
}

}  // namespace

// Cash with something tendered computes the amounts twice (the worst case).
BENCHMARK_CAPTURE(BM_PaymentPlan, cash_tendered, selling::PayEntry{"cash", std::nullopt, 50000.0})
    ->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaymentPlan, mixed, selling::PayEntry{"mixed", 100.0, std::nullopt})
    ->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaymentPlan, card, selling::PayEntry{"card", std::nullopt, std::nullopt})
    ->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaleTotals)->Arg(200)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
