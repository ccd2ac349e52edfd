-- pandoc filter for the manual pages: a two-column table (the README's "path | what")
-- becomes a list of terms and their descriptions, which a terminal of any width shows
-- without breaking a path in the middle.
function Table(table)
  local items = {}
  for _, body in ipairs(table.bodies) do
    for _, row in ipairs(body.body) do
      local term = pandoc.utils.blocks_to_inlines(row.cells[1].contents)
      local description = {}
      for i = 2, #row.cells do
        for _, block in ipairs(row.cells[i].contents) do
          description[#description + 1] = block
        end
      end
      items[#items + 1] = {term, {description}}
    end
  end
  return pandoc.DefinitionList(items)
end
