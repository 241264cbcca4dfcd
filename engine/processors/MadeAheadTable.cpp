#include "engine/processors/MadeAheadTable.h"

#include <utility>

#include "toolkit/data/BoxDataObj.h"

void MadeAheadTable::add(const std::shared_ptr<BoxDataObj>& input, StepMadeAhead made)
{
    Entry entry{input, {}};
    if (made.result.latin1 || !made.lines.isEmpty() || made.failure)
        entry.made = std::make_shared<StepMadeAhead>(std::move(made));
    else
        entry.made = std::move(made.result.value);
    if (m_places)
        m_places->insert(input.get(), m_first + m_entries.size());
    m_entries.push_back(std::move(entry));
}

MadeAheadTable::Entry* MadeAheadTable::find(const std::shared_ptr<BoxDataObj>& input)
{
    const auto same = [&input](const Entry& entry) {
        return !entry.input.owner_before(input) && !input.owner_before(entry.input);
    };
    if (m_next >= m_first && m_next - m_first < m_entries.size()
        && same(m_entries[m_next - m_first]))
        return &m_entries[m_next++ - m_first];
    if (!m_places) {
        m_places.emplace();
        for (std::size_t index = 0; index < m_entries.size(); ++index) {
            if (const std::shared_ptr<BoxDataObj> held = m_entries[index].input.lock())
                m_places->insert(held.get(), m_first + index);
        }
    }
    const auto place = m_places->constFind(input.get());
    if (place == m_places->cend() || *place < m_first || !same(m_entries[*place - m_first]))
        return nullptr;
    m_next = *place + 1;
    return &m_entries[*place - m_first];
}

std::optional<StepMadeAhead> MadeAheadTable::take(const std::shared_ptr<BoxDataObj>& input)
{
    Entry* entry = find(input);
    if (!entry)
        return std::nullopt;
    // Moved out, so that the bytes of a Latin-1 result are held once.
    std::optional<StepMadeAhead> made;
    if (auto* whole = std::get_if<std::shared_ptr<StepMadeAhead>>(&entry->made))
        made = std::move(**whole);
    else
        made = StepMadeAhead{{std::move(std::get<QVariant>(entry->made)), std::nullopt}, {}, {}};
    // Taken once: a second take finds nothing, as an erased entry did.
    entry->input.reset();
    entry->made = QVariant();
    // The entries before the first one still to take go, a chunk at a time: an entry whose
    // input is gone can never be taken.
    while (!m_entries.empty() && m_entries.front().input.expired()) {
        m_entries.pop_front();
        ++m_first;
    }
    return made;
}

void MadeAheadTable::clear()
{
    m_entries.clear();
    m_first = 0;
    m_next = 0;
    m_places.reset();
}
