// The catalogue at scale: building the index from saved pages, barcode lookups,
// word searches (median and 99th percentile per query shape, including one that
// matches nothing and so reads every text) and the index's memory against the
// catalogue's JSON size. The catalogue is made here, shaped like the demo
// server's: Spanish titles with accents, brands and sizes, EAN-13 codes, SKUs.
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "catalog/catalog_download.h"
#include "catalog/catalog_index.h"

namespace {

// Builds catalogues of a requested size from word lists and a fixed random seed, then times
// CatalogIndex on them. catalogue() makes the saved pages and the barcodes, indexOf() turns the
// pages into an index, and both keep their result per size until the process ends, so benchmarks
// of one size share one catalogue and one index. The lookup benchmarks draw their codes from that
// catalogue through someCodes(); the search benchmarks hand their query lists to searchFigures(),
// which reports percentiles as counters. The shared data goes out as const references, so a
// benchmark cannot alter what the next one measures.
const char* const kProducts[] = {
    "Café molido natural",   "Aceite de oliva virgen extra", "Galletas de mantequilla", "Turrón de almendra",
    "Jamón cocido extra",    "Queso manchego curado",        "Atún claro en aceite",    "Chocolate negro con almendras",
    "Mermelada de fresa",    "Yogur griego natural",         "Zumo de naranja exprimida", "Agua mineral sin gas",
    "Arroz bomba",           "Garbanzos cocidos",            "Té verde con menta",      "Miel de azahar",
    "Magdalenas de limón",   "Café con leche en cápsulas",   "Leche entera",            "Huevos camperos",
    "Pan de pueblo",         "Harina de trigo",              "Manzanas golden",         "Plátanos de Canarias",
    "Cuaderno A4 cuadriculado", "Bolígrafo azul",            "Pilas alcalinas AA",      "Cargador USB-C",
    "Auriculares inalámbricos", "Camiseta de algodón",       "Calcetines térmicos",     "Paraguas plegable",
    "Taza de cerámica",      "Vela aromática",               "Detergente líquido",      "Champú de avena",
    "Cepillo de dientes",    "Gel de ducha",                 "Bombilla LED cálida",     "Funda para móvil",
    "Mochila escolar",       "Toalla de baño",               "Sartén antiadherente"};
const char* const kBrands[] = {"Almazara", "La Dehesa", "Sol de Castilla", "Peñalara", "Cantábrico", "Ibérica",
                               "Guadalquivir", "Montaña Azul", "Río Duero", "Villanueva", "Tajo", "Alhambra"};
const char* const kSizes[] = {"250 g", "500 g", "1 kg", "pack de 6", "1 l", "75 cl", "edición limitada",
                              "talla M", "talla L", "12 uds.", "color azul", "color negro", "pack de 2"};

// Adding n to a twelve-digit base gives the body of the code; the weighted sum (1 for even
// positions, 3 for odd ones) gives the thirteenth digit. For n = 1 the body is 841000000001, the
// sum is 8 + 12 + 1 + 3 = 24 and the check digit 6. The outer % 10 turns a result of 10 into 0: n
// = 3 sums to 30 and ends in 0. n must leave the body at twelve digits, as the loop reads exactly
// that many.
std::string ean13(long long n) {
    std::string digits = std::to_string(841000000000LL + n);
    int sum = 0;
    for (std::size_t i = 0; i < 12; ++i) sum += (digits[i] - '0') * (i % 2 ? 3 : 1);
    return digits + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// pages and eans cover the same items in the same order. jsonBytes is the summed length of the
// page texts, the base of the index_per_json figure.
struct Catalogue {
    std::vector<std::string> pages;  // as saved: the JSON text of each page's items
    std::size_t jsonBytes = 0;
    std::vector<std::string> eans;
};

// The first call for a size makes the catalogue, later ones return the stored one. The reference
// stays good because entries are not removed and the catalogue sits behind a unique_ptr.
const Catalogue& catalogue(int size) {
    static std::map<int, std::unique_ptr<Catalogue>> made;
    auto& slot = made[size];
    if (slot) return *slot;
    slot = std::make_unique<Catalogue>();
    // A fixed seed repeats the same draws in every run, which keeps figures from different runs
    // comparable. Adding or removing a draw below shifts all the values after it.
    std::mt19937 random(7);
    Json page = Json::array();
    for (int i = 0; i < size; ++i) {
        const std::string id = std::to_string(100000 + i);
        const std::string ean = ean13(i);
        Json item;
        item["inventory_item_id"] = "inv_es_" + id;
        item["product_id"] = "prd_es_" + id;
        item["title"] = std::string(kProducts[random() % std::size(kProducts)]) + " " + kBrands[random() % std::size(kBrands)] +
                        " " + kSizes[random() % std::size(kSizes)];
        item["sku"] = "SKU-" + id;
        item["ean"] = ean;
        // Drawn in whole cents: 50 to 9999 becomes 0.50 to 99.99.
        item["price"] = static_cast<double>(50 + random() % 9950) / 100.0;
        item["list_price"] = nullptr;
        item["store_price"] = nullptr;
        item["currency_code"] = "EUR";
        item["tax_rate"] = 21;
        item["stock"] = static_cast<int>(random() % 120);
        item["available"] = static_cast<int>(random() % 120);
        item["tracked"] = false;
        item["weighed"] = false;
        item["service"] = false;
        item["measure_unit"] = nullptr;
        item["thumbnail"] = "https://cdn.quelvo.com/p/" + id + ".jpg";
        slot->eans.push_back(ean);
        page.push_back(std::move(item));
        // A page closes when it is full or when the last item is in, so a size that is no multiple
        // of the limit ends with a shorter page instead of losing its tail.
        if (page.size() == catalog::kPageLimit || i + 1 == size) {
            slot->pages.push_back(page.dump());
            slot->jsonBytes += slot->pages.back().size();
            page = Json::array();
        }
    }
    return *slot;
}

const CatalogIndex& indexOf(int size) {
    static std::map<int, std::unique_ptr<CatalogIndex>> built;
    auto& slot = built[size];
    // The catalogue's own pages stay intact: they are reached through a const reference, so
    // fromPages gets a copy and BM_IndexBuild can still copy them later.
    if (!slot) slot = std::make_unique<CatalogIndex>(CatalogIndex::fromPages(catalogue(size).pages));
    return *slot;
}

void BM_IndexBuild(benchmark::State& state) {
    const Catalogue& c = catalogue(static_cast<int>(state.range(0)));
    // The pages are handed over by value, as the store's reader does; the
    // copies are made before the clock starts.
    std::vector<std::vector<std::string>> copies(static_cast<std::size_t>(state.max_iterations), c.pages);
    std::size_t round = 0;
    for (auto _ : state) {
        // Each round uses up its own copy, so round must not pass the number of copies; both
        // follow the iteration count, fixed at 5 below. The index is destroyed at the end of the
        // loop body, so the time includes freeing it.
        CatalogIndex index = CatalogIndex::fromPages(std::move(copies[round++]));
        benchmark::DoNotOptimize(index.size());
    }
    // The memory figures come from the shared index, fetched after the timed loop, so a first
    // build here does not count in the measured time.
    const CatalogIndex& index = indexOf(static_cast<int>(state.range(0)));
    state.counters["json_MB"] = static_cast<double>(c.jsonBytes) / 1e6;
    state.counters["index_MB"] = static_cast<double>(index.memoryBytes()) / 1e6;
    state.counters["index_per_json"] = static_cast<double>(index.memoryBytes()) / static_cast<double>(c.jsonBytes);
}
BENCHMARK(BM_IndexBuild)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Scanned codes at random from the whole catalogue; the list of codes itself
// is small enough to stay in cache, as one scanned text does at the till.
std::vector<std::string> someCodes(int size) {
    const auto& eans = catalogue(size).eans;
    std::mt19937 random(3);
    std::vector<std::string> codes;
    // Drawn with replacement, so a code may appear twice. The codes belong to the catalogue the
    // index is built from: the benchmarks look up existing items, not misses.
    for (int i = 0; i < 4096; ++i) codes.push_back(eans[random() % eans.size()]);
    return codes;
}

// The lookup alone (a position), and the lookup with the item made a Json value.
void BM_FindCode(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const CatalogIndex& index = indexOf(size);
    const std::vector<std::string> codes = someCodes(size);
    std::size_t i = 0;
    // 4095 is 4096 - 1, so the mask wraps the counter round the code list without a division: i =
    // 4096 reads entry 0 again. Changing the number of codes means changing the mask, and it works
    // only for powers of two.
    for (auto _ : state) benchmark::DoNotOptimize(index.findCode(std::string_view(codes[i++ & 4095])));
}
BENCHMARK(BM_FindCode)->Arg(1000)->Arg(100000)->Arg(200000);

void BM_ByBarcode(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const CatalogIndex& index = indexOf(size);
    const std::vector<std::string> codes = someCodes(size);
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(index.byBarcode(std::string_view(codes[i++ & 4095])));
}
BENCHMARK(BM_ByBarcode)->Arg(100000)->Arg(200000);

// CPU time of this thread: what a query costs, without the time the machine
// gave to other programs meanwhile.
double threadCpuMicros() {
    // Seconds and nanoseconds are both brought to microseconds: 2 s and 500000 ns give 2000500.
    // Work done on another thread would not show up here.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Sorts the caller's vector in place, so the order of measurement is lost. The vector must hold at
// least one value.
double percentile(std::vector<double>& values, int p) {
    std::sort(values.begin(), values.end());
    // The position is size * p / 100, rounded down: of 200 values, p = 99 takes position 198, the
    // second largest. The min keeps p = 100 on the last element.
    return values[std::min(values.size() - 1, values.size() * static_cast<std::size_t>(p) / 100)];
}

// Median and 99th percentile of one query shape, timed query by query, in
// elapsed time and in CPU time.
void searchFigures(benchmark::State& state, const std::vector<std::string>& queries, bool items) {
    // Fetched before the loop, so building the index does not fall into the first query's time.
    const CatalogIndex& index = indexOf(static_cast<int>(state.range(0)));
    std::vector<double> wall;
    std::vector<double> cpu;
    std::size_t found = 0;
    for (auto _ : state) {
        // One benchmark iteration is a pass over the whole list, so the time the library prints is
        // per pass, while the counters set below are per query.
        for (const auto& q : queries) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuMicros();
            if (items) {
                found += index.search(std::string_view(q)).size();
            } else {
                found += index.searchPositions(std::string_view(q)).size();
            }
            // The CPU readings lie inside the wall clock readings, so the elapsed figure also
            // carries the cost of reading the CPU clock twice.
            cpu.push_back(threadCpuMicros() - cpuStart);
            wall.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
    }
    // wall has one entry per query run, which makes this the mean number of results per query.
    state.counters["hits"] = static_cast<double>(found) / static_cast<double>(wall.size());
    state.counters["p50_us"] = percentile(wall, 50);
    state.counters["p99_us"] = percentile(wall, 99);
    state.counters["cpu_p50_us"] = percentile(cpu, 50);
    state.counters["cpu_p99_us"] = percentile(cpu, 99);
}

// Words are typed without the accents the titles carry. 841000001 is how the codes of items 1000
// to 1999 begin, and sku-1999 how the SKUs of items 99900 to 99999 do, so both shapes have
// candidates at either catalogue size.
const std::vector<std::string> kOneWord{"cafe", "leche", "almazara", "mochila", "e", "841000001", "sku-1999", "toalla"};
const std::vector<std::string> kTwoWords{"cafe almazara", "queso dehesa", "leche 1 l", "gel ducha", "pilas tajo", "taza azul"};
const std::vector<std::string> kThreeWords{"queso manchego curado", "cafe con leche", "aceite oliva tajo", "pack de 6",
                                           "camiseta algodon negro", "bombilla led calida"};
// Nothing matches: every text is read.
const std::vector<std::string> kNothing{"zzzqqq", "xylofono", "cafe mochila", "leche bombilla azul", "841999999999"};

void BM_Search1Word(benchmark::State& state) { searchFigures(state, kOneWord, false); }
void BM_Search2Words(benchmark::State& state) { searchFigures(state, kTwoWords, false); }
void BM_Search3Words(benchmark::State& state) { searchFigures(state, kThreeWords, false); }
// Some of these queries join words that do occur, but in different products: a title takes a
// single product name, so cafe and mochila never meet in one.
void BM_SearchNoMatch(benchmark::State& state) { searchFigures(state, kNothing, false); }
// Same queries as BM_Search1Word but through search() instead of searchPositions(); at 100000
// items the gap between the two is the price of returning items.
void BM_Search1WordItems(benchmark::State& state) { searchFigures(state, kOneWord, true); }
BENCHMARK(BM_Search1Word)->Arg(100000)->Arg(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Search2Words)->Arg(100000)->Arg(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Search3Words)->Arg(100000)->Arg(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchNoMatch)->Arg(100000)->Arg(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Search1WordItems)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
