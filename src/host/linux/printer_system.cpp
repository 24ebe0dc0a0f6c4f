// Installed printers on Linux: the CUPS scheduler (the server named by
// CUPS_SERVER or the client configuration). Jobs are sent as raw documents,
// so the queue's filters pass the bytes to the printer unchanged.

#include "host/printer_system.h"

#include <cups/cups.h>

namespace host {

namespace {

const char* const kListError = "No se han podido leer las impresoras del sistema";

std::string notFound(const std::string& name) {
    return "No se encuentra la impresora «" + name + "» en el sistema";
}
std::string refused(const std::string& name) {
    return "La impresora «" + name + "» no acepta el tique";
}
std::string notPrinted(const std::string& name) {
    return "No se ha podido imprimir en «" + name + "»";
}

// One connection to the scheduler, closed when it goes out of scope. An
// explicit connection keeps the listing to the scheduler's own queues
// (no network browsing).
class CupsConnection {
public:
    CupsConnection() {
        // libcups keeps the server it found per thread, and print jobs run on
        // reused worker threads: look the server up afresh for every job so a
        // changed CUPS_SERVER or client configuration is followed.
        cupsSetServer(nullptr);
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              30000, nullptr);
    }
    ~CupsConnection() {
        if (m_http) httpClose(m_http);
    }
    CupsConnection(const CupsConnection&) = delete;
    CupsConnection& operator=(const CupsConnection&) = delete;
    http_t* get() const { return m_http; }

private:
    http_t* m_http = nullptr;
};

bool ippFailed() {
    return cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE;
}

}  // namespace

std::vector<PrinterListEntry> listSystemPrinters() {
    CupsConnection http;
    if (!http.get()) throw PrinterError(kListError);
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http.get(), &dests);
    if (count == 0 && ippFailed()) {
        cupsFreeDests(count, dests);
        throw PrinterError(kListError);
    }
    std::vector<PrinterListEntry> printers;
    for (int i = 0; i < count; ++i) {
        // Saved option sets ("queue/instance") are not printers of their own.
        if (dests[i].name && *dests[i].name && !dests[i].instance)
            printers.push_back({dests[i].name});
    }
    cupsFreeDests(count, dests);
    return printers;
}

void printSystem(const std::string& name, const std::vector<std::uint8_t>& data) {
    CupsConnection http;
    if (!http.get()) throw PrinterError(notFound(name));
    cups_dest_t* dest = cupsGetNamedDest(http.get(), name.c_str(), nullptr);
    if (!dest) throw PrinterError(notFound(name));
    cupsFreeDests(1, dest);

    // The scheduler refuses a document without data (and would keep the job
    // waiting for one): an empty job has nothing to print and succeeds here.
    if (data.empty()) return;

    const int job = cupsCreateJob(http.get(), name.c_str(), kPrintJobName, 0, nullptr);
    if (job <= 0) throw PrinterError(refused(name));
    if (cupsStartDocument(http.get(), name.c_str(), job, kPrintJobName, CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        cupsCancelJob2(http.get(), name.c_str(), job, 0);
        throw PrinterError(refused(name));
    }
    const bool written =
        cupsWriteRequestData(http.get(), reinterpret_cast<const char*>(data.data()), data.size()) ==
        HTTP_STATUS_CONTINUE;
    // The document is closed whatever the write gave; a job that did not
    // take its document is cancelled rather than left waiting in the queue.
    const ipp_status_t finished = cupsFinishDocument(http.get(), name.c_str());
    if (!written || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        cupsCancelJob2(http.get(), name.c_str(), job, 0);
        throw PrinterError(notPrinted(name));
    }
}

}  // namespace host
