-- Drives `bastidy --lsp` from Neovim's own language client, headless:
-- opens the fixture, asks for its document symbols and its formatting,
-- writes the buffer, then opens a second file with an unclosed $IF and
-- collects its diagnostics and what formatting it says. Everything found
-- goes to a JSON file for the test script to compare.
--
-- Environment: BASTIDY (the program), FIXTURE, BROKEN (the two files),
-- RESULT (where the JSON goes).
local bastidy = os.getenv('BASTIDY')
local result_path = os.getenv('RESULT')
local result = { errors = {} }

local function fail(message)
  table.insert(result.errors, message)
end

local function finish()
  vim.fn.writefile({ vim.fn.json_encode(result) }, result_path)
  vim.cmd('qa!')
end

local shown = {}
vim.lsp.handlers['window/showMessage'] = function(_, params)
  table.insert(shown, params.message)
end

local function attach(path)
  vim.cmd('edit ' .. vim.fn.fnameescape(path))
  local bufnr = vim.api.nvim_get_current_buf()
  local client_id = vim.lsp.start_client({
    name = 'bastidy',
    cmd = { bastidy, '--lsp' },
    root_dir = vim.fn.fnamemodify(path, ':h'),
  })
  if not client_id then
    fail('the client did not start')
    return nil
  end
  vim.lsp.buf_attach_client(bufnr, client_id)
  local client = vim.lsp.get_client_by_id(client_id)
  if not vim.wait(10000, function() return client.initialized end, 20) then
    fail('the server did not answer initialize')
    return nil
  end
  return bufnr, client
end

local function main()
  local bufnr, client = attach(os.getenv('FIXTURE'))
  if not bufnr then return finish() end
  result.server = client.server_capabilities and client.server_capabilities.documentFormattingProvider

  local symbols = client.request_sync('textDocument/documentSymbol',
    { textDocument = vim.lsp.util.make_text_document_params(bufnr) }, 10000, bufnr)
  if not symbols or symbols.err then
    fail('documentSymbol: ' .. vim.inspect(symbols))
  else
    result.symbols = symbols.result
  end

  vim.lsp.buf.formatting_sync(nil, 10000)
  vim.cmd('write')
  -- A second request on the organized text: nothing left to change.
  local again = client.request_sync('textDocument/formatting',
    { textDocument = vim.lsp.util.make_text_document_params(bufnr), options = { tabSize = 2, insertSpaces = true } },
    10000, bufnr)
  result.edits_after = again and again.result and #again.result or -1

  local broken = attach(os.getenv('BROKEN'))
  if not broken then return finish() end
  if not vim.wait(10000, function() return #vim.diagnostic.get(broken) > 0 end, 20) then
    fail('no diagnostics for the unclosed block')
  end
  result.diagnostics = {}
  for _, diagnostic in ipairs(vim.diagnostic.get(broken)) do
    table.insert(result.diagnostics, { line = diagnostic.lnum, message = diagnostic.message,
      severity = diagnostic.severity })
  end
  local before = table.concat(vim.api.nvim_buf_get_lines(broken, 0, -1, true), '\n')
  vim.lsp.buf.formatting_sync(nil, 10000)
  result.broken_unchanged = before == table.concat(vim.api.nvim_buf_get_lines(broken, 0, -1, true), '\n')
  vim.wait(2000, function() return #shown > 0 end, 20)
  result.shown = shown

  local stopped = false
  client.stop()
  vim.wait(5000, function() stopped = client.is_stopped(); return stopped end, 20)
  result.stopped = stopped
  finish()
end

local ok, problem = pcall(main)
if not ok then
  fail(tostring(problem))
  finish()
end
