-- Standard Lua has no directory functions: the folder is made and listed
-- with the shell's mkdir and ls.
os.execute("mkdir files")
local got, listed = 0, 0
for _ = 1, 100 do
    for i = 0, 199 do
        local f = io.open("files/f" .. i .. ".txt", "w")
        f:write(string.rep("row " .. i .. "; ", 8))
        f:close()
    end
    for i = 0, 199 do
        local f = io.open("files/f" .. i .. ".txt", "r")
        got = got + #f:read("a")
        f:close()
    end
    local ls = io.popen("ls files")
    for _ in ls:lines() do
        listed = listed + 1
    end
    ls:close()
    for i = 0, 199 do
        os.remove("files/f" .. i .. ".txt")
    end
end
os.remove("files")
print(got)
print(listed)
print(io.open("files") and 1 or 0)
