#pragma once
// One catalogue item beside the list: its code and title, its picture, its
// pills, its facts (price, tax, stock, what is left to sell, codes), and the
// link to the item in the web panel.

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "backoffice/products/products.h"
#include "base/json.h"
#include "ui/backoffice/view_parts.h"

class QVBoxLayout;

// The tone of the stock pill of an item in `state`.
bo::Tone stockTone(products::StockState state);
// The web panel section of an item: "products/" and its product, or "products".
QString productSection(const Json& item);

class ProductDetail : public QWidget {
    Q_OBJECT
public:
    explicit ProductDetail(QWidget* parent = nullptr);

    struct Shown {
        Json item = nullptr;
        QPixmap picture;  // null: none (yet)
        bool mayEdit = false;
        bool online = false;
    };
    void show(const Shown& shown);

signals:
    void closeRequested();
    void panelRequested(const QString& section);

private:
    bo::DetailSheet m_sheets;
};
