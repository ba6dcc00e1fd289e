#include "formats/detail/pdf_page_tree.h"

#include <set>

namespace pagimo::formats::detail {

namespace {

// A node still to visit: the node, its inherited attributes and its ancestors' objects.
struct Pending {
    QPDFObjectHandle node;
    PdfPageEntry inherited;
    std::shared_ptr<const std::set<QPDFObjGen>> ancestors;
    int depth = 0;
};

void Inherit(QPDFObjectHandle node, const char* key, QPDFObjectHandle& value) {
    QPDFObjectHandle own = node.getKey(key);
    if (!own.isNull()) value = own;
}

bool IsPagesNode(QPDFObjectHandle node) {
    QPDFObjectHandle type = node.getKey("/Type");
    if (type.isName()) return type.getName() == "/Pages";
    return node.getKey("/Kids").isArray();
}

class TreeWalk {
public:
    TreeWalk(const PdfReadLimits& limits, std::vector<PdfPageEntry>& pages)
        : m_limits(limits), m_pages(pages) {}

    PdfResult run(QPDFObjectHandle root) {
        m_stack.push_back({root, {}, std::make_shared<std::set<QPDFObjGen>>(), 0});
        while (!m_stack.empty()) {
            Pending next = std::move(m_stack.back());
            m_stack.pop_back();
            if (++m_nodes > m_limits.maxTreeNodes) return {Status::TooLarge, PdfProblem::TooManyPages};
            const PdfResult visited = visit(next);
            if (!visited.ok()) return visited;
        }
        if (m_pages.empty()) return {Status::Truncated, PdfProblem::NoPages};
        return {};
    }

private:
    PdfResult visit(Pending& next) {
        QPDFObjectHandle node = next.node;
        if (!node.isDictionary()) return {};  // a kid that is no node is passed over
        if (next.ancestors->count(node.getObjGen()) != 0) return {Status::BadCode, PdfProblem::PageTreeLoop};
        PdfPageEntry inherited = next.inherited;
        Inherit(node, "/Resources", inherited.resources);
        Inherit(node, "/MediaBox", inherited.mediaBox);
        Inherit(node, "/CropBox", inherited.cropBox);
        Inherit(node, "/Rotate", inherited.rotate);
        if (!IsPagesNode(node)) {
            if (static_cast<int>(m_pages.size()) >= m_limits.maxPages)
                return {Status::TooLarge, PdfProblem::TooManyPages};
            inherited.page = node;
            m_pages.push_back(inherited);
            return {};
        }
        if (next.depth >= m_limits.maxTreeDepth) return {Status::TooLarge, PdfProblem::TooManyPages};
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (!kids.isArray()) return {};
        // A node that names more kids than pages may be read is refused before any is
        // looked at (a kid is a page or a node of at least one page).
        if (kids.getArrayNItems() > m_limits.maxPages - static_cast<int>(m_pages.size()))
            return {Status::TooLarge, PdfProblem::TooManyPages};
        auto ancestors = std::make_shared<std::set<QPDFObjGen>>(*next.ancestors);
        if (node.isIndirect()) ancestors->insert(node.getObjGen());
        // Pushed last kid first, so the first kid is visited first.
        for (int i = kids.getArrayNItems() - 1; i >= 0; --i)
            m_stack.push_back({kids.getArrayItem(i), inherited, ancestors, next.depth + 1});
        if (static_cast<int>(m_stack.size()) > m_limits.maxTreeNodes)
            return {Status::TooLarge, PdfProblem::TooManyPages};
        return {};
    }

    const PdfReadLimits& m_limits;
    std::vector<PdfPageEntry>& m_pages;
    std::vector<Pending> m_stack;
    int m_nodes = 0;
};

}  // namespace

PdfResult WalkPageTree(QPDF& pdf, const PdfReadLimits& limits, std::vector<PdfPageEntry>& pages) {
    pages.clear();
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    if (!root.isDictionary()) return {Status::BadCode, PdfProblem::Damaged};
    // A count beyond the limit is refused at once; a count that lies is caught by the walk.
    QPDFObjectHandle count = root.getKey("/Count");
    if (count.isInteger() && count.getIntValue() > limits.maxPages)
        return {Status::TooLarge, PdfProblem::TooManyPages};
    return TreeWalk(limits, pages).run(root);
}

}  // namespace pagimo::formats::detail
