// Parsing a filter text into nodes, and binding its field names.
#include "core/text.h"
#include "db/dataset/dataset_error.h"
#include "db/dataset/filter_lexer.h"
#include "db/dataset/filter_node.h"

namespace nota {
namespace {

using Node = TFilterExpression::Node;
using K = TFilterTokenKind;

[[noreturn]] void Illegal() { throw EDatabaseError(kIllegalFilter); }

// Parentheses and NOT nest; a text nested deeper than this is refused
// rather than run the parser out of stack.
constexpr int kMaxDepth = 200;

class Parser {
public:
    explicit Parser(std::vector<TFilterToken> tokens) : t_(std::move(tokens)) {}

    std::unique_ptr<Node> Whole() {
        auto root = Expression();
        if (Peek().Kind != K::End) Illegal();
        return root;
    }

private:
    // Reading past the end returns the last token, which TokenizeFilter makes End, so lookahead
    // never leaves the vector.
    const TFilterToken& Peek(size_t ahead = 0) const {
        const size_t i = pos_ + ahead;
        return i < t_.size() ? t_[i] : t_.back();
    }
    const TFilterToken& Take() {
        const TFilterToken& t = Peek();
        // pos_ never moves past the End token, so repeated Take calls at the end keep returning
        // End.
        if (pos_ < t_.size() - 1) ++pos_;
        return t;
    }
    // Keywords are Name tokens matched without regard to case; a bracketed name such as [AND] is
    // never a keyword.
    bool IsWord(const TFilterToken& t, const char* word) const { return t.Kind == K::Name && SameText(t.Text, word); }
    bool IsKeyword(const TFilterToken& t) const {
        for (const char* k : {"AND", "OR", "NOT", "IS", "LIKE", "NULL", "TRUE", "FALSE"}) {
            if (IsWord(t, k)) return true;
        }
        return false;
    }
    bool StartsOperator(const TFilterToken& t) const {
        return t.Kind == K::Operator || IsWord(t, "LIKE") || IsWord(t, "IS");
    }

    // A single operand is returned as is; a node is built only when the word follows, and every
    // operand of the chain becomes one of its children, so "a=1 OR b=2 OR c=3" gives one Or node
    // with three children.
    std::unique_ptr<Node> List(Node::Kind kind, const char* word, std::unique_ptr<Node> (Parser::*next)()) {
        auto first = (this->*next)();
        if (!IsWord(Peek(), word)) return first;
        auto list = std::make_unique<Node>();
        list->kind = kind;
        list->children.push_back(std::move(first));
        while (IsWord(Peek(), word)) {
            Take();
            list->children.push_back((this->*next)());
        }
        return list;
    }

    std::unique_ptr<Node> Expression() { return List(Node::Or, "OR", &Parser::Term); }
    std::unique_ptr<Node> Term() { return List(Node::And, "AND", &Parser::Factor); }

    std::unique_ptr<Node> Factor() {
        // NOT and each parenthesis pass through one Factor call, so the depth counts their
        // nesting, and too deep a text fails with the filter error before the stack runs out.
        if (++depth_ > kMaxDepth) Illegal();
        std::unique_ptr<Node> node;
        const TFilterToken& t = Peek();
        if (IsWord(t, "NOT")) {
            Take();
            node = std::make_unique<Node>();
            node->kind = Node::Not;
            node->children.push_back(Factor());
        } else if (t.Kind == K::LParen) {
            Take();
            node = Expression();
            if (Take().Kind != K::RParen) Illegal();
        } else if ((IsWord(t, "TRUE") || IsWord(t, "FALSE")) && !StartsOperator(Peek(1))) {
            node = std::make_unique<Node>();
            node->kind = Node::Constant;
            node->constant = IsWord(Take(), "TRUE");
        } else {
            node = Comparison();
        }
        --depth_;
        return node;
    }

    std::unique_ptr<Node> Comparison() {
        auto node = std::make_unique<Node>();
        node->left = Operand();
        if (IsWord(Peek(), "IS")) {
            Take();
            node->kind = Node::IsNull;
            if (IsWord(Peek(), "NOT")) {
                Take();
                node->negated = true;
            }
            // IS must be followed by NULL, with an optional NOT between them; anything else is
            // illegal.
            if (!IsWord(Take(), "NULL")) Illegal();
            return node;
        }
        node->kind = Node::Compare;
        const TFilterToken& op = Take();
        if (IsWord(op, "LIKE")) {
            node->op = TFilterOp::Like;
        } else if (op.Kind != K::Operator) {
            Illegal();
        } else if (op.Text == "=") {
            node->op = TFilterOp::Equal;
        } else if (op.Text == "<>") {
            node->op = TFilterOp::NotEqual;
        } else if (op.Text == "<") {
            node->op = TFilterOp::Less;
        } else if (op.Text == ">") {
            node->op = TFilterOp::Greater;
        } else if (op.Text == "<=") {
            node->op = TFilterOp::LessEqual;
        } else {
            node->op = TFilterOp::GreaterEqual;
        }
        node->right = Operand();
        return node;
    }

    TFilterOperand Operand() {
        const TFilterToken& t = Take();
        TFilterOperand o;
        switch (t.Kind) {
            case K::String: o.value = TVariant::FromString(t.Text); return o;
            case K::Number: o.value = TVariant::FromFloat(t.Number); return o;
            case K::BracketName:
                o.kind = TFilterOperand::Field;
                o.name = t.Text;
                return o;
            case K::Name:
                if (IsWord(t, "NULL")) {
                    o.value = TVariant::Null();
                } else if (IsWord(t, "TRUE") || IsWord(t, "FALSE")) {
                    o.value = TVariant::FromBoolean(IsWord(t, "TRUE"));
                } else if (IsKeyword(t)) {
                    Illegal();
                } else {
                    o.kind = TFilterOperand::Field;
                    o.name = t.Text;
                }
                return o;
            // End, an operator or a parenthesis in operand position is illegal.
            default: Illegal();
        }
    }

    std::vector<TFilterToken> t_;
    size_t pos_ = 0;
    int depth_ = 0;
};

void BindNode(Node& node, const std::function<TField*(std::string_view)>& find) {
    // Both operand slots are checked on every node; only Compare and IsNull nodes fill them, and
    // the others keep the default literal kind.
    for (TFilterOperand* o : {&node.left, &node.right}) {
        if (o->kind != TFilterOperand::Field) continue;
        o->field = find(o->name);
        // Binding stops at the first unknown name; operands bound before it keep their fields.
        if (!o->field) throw EDatabaseError(FormatMessage(kFilterFieldNotFound, o->name));
    }
    for (auto& child : node.children) BindNode(*child, find);
}

}  // namespace

TFilterExpression::~TFilterExpression() = default;

std::unique_ptr<TFilterExpression> TFilterExpression::Parse(std::string_view text, char decimalSeparator) {
    std::unique_ptr<TFilterExpression> e(new TFilterExpression());
    std::vector<TFilterToken> tokens = TokenizeFilter(text, decimalSeparator);
    // A text with only the End token leaves root_ null; lexical errors have already been raised by
    // TokenizeFilter.
    if (tokens.size() > 1) e->root_ = Parser(std::move(tokens)).Whole();
    return e;
}

void TFilterExpression::Bind(const std::function<TField*(std::string_view name)>& find) {
    if (root_) BindNode(*root_, find);
}

}  // namespace nota
