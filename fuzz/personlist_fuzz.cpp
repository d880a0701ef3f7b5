// The person list under arbitrary sequences of Insert, Find, RemoveAt and
// Clear with arbitrary byte texts, against a simple model: a vector kept in
// descending order of the age texts as unsigned bytes, stated here on its own
// rather than through the list's comparison.
#include "agesort/personlist.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace agesort;

namespace {

using Person = std::pair<std::string, std::string>;

// a before b in unsigned byte order; a proper prefix comes first.
bool BytesLess(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

void Check(const TPersonList& list, const std::vector<Person>& model)
{
    std::string text;
    for (const Person& p : model) text += p.first + ' ' + p.second + '\r';
    const TListing listing = list.ListText();
    if (listing.text != text || listing.count != static_cast<int>(model.size())) std::abort();
    if (list.IsEmpty() != model.empty()) std::abort();
}

int IndexOf(const TPersonList& list, const TPersonNode* node)
{
    int i = 0;
    for (const TPersonNode* n = list.First(); n; n = n->Next, ++i)
        if (n == node) return i;
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    TPersonList list;
    std::vector<Person> model;
    for (int op = 0; op < 200 && in.remaining_bytes() > 0; ++op) {
        const int kind = in.ConsumeIntegralInRange(0, 9);
        const std::string age = in.ConsumeRandomLengthString(30);
        const std::string pol = in.ConsumeRandomLengthString(30);
        const std::string ageCut = age.substr(0, 20), polCut = pol.substr(0, 20);
        // Model's find: the first person whose stored texts equal the full texts.
        int expected = -1;
        for (std::size_t i = 0; i < model.size(); ++i)
            if (model[i].first == age && model[i].second == pol) {
                expected = static_cast<int>(i);
                break;
            }
        if (kind < 5) {
            const int row = list.Insert(age, pol);
            std::size_t at = 0;
            while (at < model.size() && BytesLess(ageCut, model[at].first)) ++at;
            if (row != static_cast<int>(at)) std::abort();
            model.insert(model.begin() + static_cast<long>(at), {ageCut, polCut});
        } else if (kind < 9) {
            const auto found = list.Find(age, pol);
            const int index = found ? IndexOf(list, found->Node) : -1;
            if (index != expected || (found && found->Row != expected)) std::abort();
            if (found && (found->Before ? found->Before->Next != found->Node : list.First() != found->Node))
                std::abort();
            if (found && (kind & 1)) {
                list.RemoveAt(*found);
                model.erase(model.begin() + expected);
            }
        } else {
            list.Clear();
            model.clear();
        }
        Check(list, model);
    }
    return 0;
}
