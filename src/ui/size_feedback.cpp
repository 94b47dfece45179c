// The JPEG's size, the capacity line and the block count, worked out with the
// export's own arithmetic so that the dialog predicts what the export does.
#include "ui/size_feedback.h"

#include <cstdio>

#include "filter/content_record.h"
#include "filter/segment_plan.h"
#include "qr/symbol_batch.h"
#include "res/resource_ids.h"
#include "settings/filter_settings.h"
#include "state/filter_state.h"

void UpdateSizeFeedback(HWND dialog) {
  const std::int32_t length = filterState.jpegLength;
  SetDlgItemInt(dialog, IDC_FILE_SIZE, static_cast<UINT>(length), FALSE);

  const std::int32_t payload = symbolPayload(filterSettings.versionIndex, filterSettings.levelIndex);
  const std::int32_t framing = static_cast<std::int32_t>(framingLength(static_cast<std::uint32_t>(length)));
  char text[80];
  std::snprintf(text, sizeof text, "MAX:%d (Single Module:%d)", kMaxSymbols * payload - framing, payload - framing);
  SetDlgItemTextA(dialog, IDC_CAPACITY, text);

  // Settings from a damaged file can name a symbol that carries nothing: no
  // count of such symbols holds the record, so the field says "OVER" and no
  // symbol count is claimed.
  if (payload <= 0) {
    filterState.symbolCount = 0;
    SetDlgItemTextA(dialog, IDC_BLOCK_COUNT, "OVER");
    return;
  }
  const std::uint32_t blocks =
      SymbolsNeeded(static_cast<std::uint64_t>(framing) + static_cast<std::uint32_t>(length), payload);
  filterState.symbolCount = blocks;
  if (blocks > static_cast<std::uint32_t>(kMaxSymbols))
    SetDlgItemTextA(dialog, IDC_BLOCK_COUNT, "OVER");
  else
    SetDlgItemInt(dialog, IDC_BLOCK_COUNT, blocks, FALSE);
}
