#include "jpeg/jpeg_error_context.h"

namespace {

// Never returns: back to the stage's saved context with the value 1. The
// library's message is not shown.
[[noreturn]] void ExitToStage(j_common_ptr library) {
  JpegErrorContext* context = reinterpret_cast<JpegErrorContext*>(library->err);
  std::longjmp(context->jump, 1);
}

}  // namespace

jpeg_error_mgr* SetUpJpegErrorContext(JpegErrorContext& context) {
  jpeg_error_mgr* manager = jpeg_std_error(&context.manager);
  manager->error_exit = ExitToStage;
  return manager;
}
