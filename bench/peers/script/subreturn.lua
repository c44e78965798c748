local function push(list, x)
  list[#list + 1] = x
  return list
end
local a = {}
for i = 1, 100000 do
  a = push(a, i)
end
print(#a)
