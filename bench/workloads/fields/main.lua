local particles = {}
for i = 0, 999 do
    particles[#particles + 1] = {x = i * 50, vx = i % 7 - 3}
end
for _ = 1, 9000 do
    for _, p in ipairs(particles) do
        p.x = p.x + p.vx
        if p.x > 50000 or p.x < 0 then
            p.vx = -p.vx
        end
    end
end
local total = 0
for _, p in ipairs(particles) do
    total = total + p.x
end
print(total)
