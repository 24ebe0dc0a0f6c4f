#pragma once
// The products view ("productos"): the catalogue copy kept on this computer,
// with its counters (items, out of stock, low in stock, the stock's value),
// a search and a filter over the list, the item beside it, the refresh of
// the copy and the links to the web panel. It reads the copy, so it works
// offline; only the refresh and the panel need the connection.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "backoffice/products/products.h"
#include "operators/operator_rights.h"

class ActionRunner;
class CatalogIndex;
class Engine;
class PictureCache;
class ProductDelegate;
class ProductDetail;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QListView;
class QNetworkAccessManager;
class QPushButton;

namespace bo {
struct FigureCard;
}
namespace products {
class ProductModel;
}

class ProductsView : public QWidget {
    Q_OBJECT
public:
    explicit ProductsView(Engine& engine, QWidget* parent = nullptr);

    // The person's level on the products (the remembered one included).
    void setLevel(AccessLevel level);
    // Where the article pictures are fetched from (none: placeholders only).
    void setPictureNetwork(QNetworkAccessManager* network);

    products::ProductModel* model() const { return m_model; }
    QListView* list() const { return m_list; }
    products::Filter filter() const { return m_filter; }
    const products::Counters& counters() const { return m_counters; }
    // Rows matching the search and the filter, shown or not.
    std::size_t matching() const { return m_rows.size(); }
    std::string selected() const { return m_selected; }
    bool busy() const;
    // The counters of a new copy are being worked out (off the main thread:
    // they read every item); the items' count is there at once.
    bool counting() const { return m_counted != m_catalog; }

signals:
    void panelRequested(const QString& section);

protected:
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> refreshCatalog(QPointer<ProductsView> self);
    void onEngineChanged();
    void pressFilter(products::Filter filter);
    void selectRow(int row);
    void updateRows();
    void updateList();
    void updateDetail();
    void refresh();

    Engine& m_engine;
    ActionRunner* m_runner;
    PictureCache* m_pictures;
    AccessLevel m_level = AccessLevel::None;
    std::shared_ptr<const CatalogIndex> m_catalog;
    products::Counters m_counters;
    std::shared_ptr<const CatalogIndex> m_counted;  // the copy m_counters are of
    products::Filter m_filter = products::Filter::All;
    std::vector<std::size_t> m_rows;
    std::shared_ptr<const CatalogIndex> m_rowsCopy;  // the copy m_rows are positions of
    std::size_t m_shown = products::kPage;
    std::string m_selected;  // inventory item id
    QString m_progress;

    QLabel* m_title;
    QLabel* m_subtitle;
    QPushButton* m_refresh;
    QPushButton* m_new;
    QLabel* m_saved;
    QLabel* m_error;
    std::vector<QAbstractButton*> m_cards;  // items, out, low
    std::vector<QLabel*> m_captions, m_values, m_notes;  // items, out, low, value
    QLineEdit* m_search;
    std::vector<QLabel*> m_heads;
    QWidget* m_headBox;
    QListView* m_list;
    ProductDelegate* m_delegate;
    products::ProductModel* m_model;
    QLabel* m_empty;
    QPushButton* m_more;
    ProductDetail* m_detail;
};
